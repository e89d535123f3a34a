/** @file
 * A chainable 4 x 4 transform matrix (row-major; points are column vectors, p' = M p). Each
 * step multiplies on the right, so `Translate(t).Rotate(r).Scale(s)` is T R S: the later steps
 * act in the space the earlier ones set up, as nested objects do.
 */
#pragma once

#include "engine/core/math_types.h"

#include <array>

namespace engine
{
class Transform;
}

namespace foundation
{

class MyMatrix
{
public:
    using Rows = std::array<std::array<float, 4>, 4>;

    /// The identity.
    MyMatrix();
    explicit MyMatrix(const Rows& m) : _m(m) {}

    static MyMatrix Identity() { return MyMatrix(); }
    static MyMatrix TRS(engine::Vec3 translation, engine::Quat rotation, engine::Vec3 scale);
    /// From an object's local space to the world (its own and its parents' transforms).
    static MyMatrix LocalToWorld(const engine::Transform& transform);
    /// From the world to an object's local space.
    static MyMatrix WorldToLocal(const engine::Transform& transform)
    {
        return LocalToWorld(transform).Inverse();
    }

    MyMatrix& Translate(engine::Vec3 t);
    MyMatrix& Rotate(engine::Quat q);
    /// Euler angles in degrees, applied z, then x, then y.
    MyMatrix& Rotate(engine::Vec3 eulerDegrees) { return Rotate(engine::Quat::FromEuler(eulerDegrees)); }
    MyMatrix& Scale(engine::Vec3 s);
    MyMatrix& Multiply(const MyMatrix& other);
    MyMatrix operator*(const MyMatrix& other) const;

    /// The inverse; the identity when the matrix is singular.
    MyMatrix Inverse() const;
    bool IsInvertible() const;

    engine::Vec3 MultiplyPoint(engine::Vec3 p) const;
    /// Without the translation.
    engine::Vec3 MultiplyVector(engine::Vec3 v) const;

    float At(int row, int column) const
    {
        return _m[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    const Rows& Get() const { return _m; }

private:
    Rows _m;
};

} // namespace foundation

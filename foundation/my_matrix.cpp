/*
 * Builds, combines, inverts and applies 4 x 4 transforms. Each chained step fills in an identity
 * matrix and hands it to `Multiply`, which replaces the current matrix with the product.
 * `LocalToWorld` composes such matrices up the chain of parents, and one elimination routine
 * serves both the inverse and the test for it.
 */
#include "foundation/my_matrix.h"

#include "engine/core/transform.h"

#include <cmath>

namespace foundation
{

MyMatrix::MyMatrix() : _m{}
{
    for (std::size_t i = 0; i < 4; ++i)
        _m[i][i] = 1.0f;
}

MyMatrix MyMatrix::TRS(engine::Vec3 translation, engine::Quat rotation, engine::Vec3 scale)
{
    MyMatrix m;
    m.Translate(translation).Rotate(rotation).Scale(scale);
    return m;
}

MyMatrix MyMatrix::LocalToWorld(const engine::Transform& transform)
{
    const MyMatrix local = TRS(transform.LocalPosition(), transform.LocalRotation(), transform.LocalScale());
    // The parent's matrix stands on the left, so a point passes through the object's own transform
    // first. A local position of (1, 0, 0) under a root parent at (5, 0, 0), unrotated and scaled
    // by 2, ends at (7, 0, 0).
    if (const engine::Transform* parent = transform.ParentTransform())
        return LocalToWorld(*parent) * local;
    return local;
}

MyMatrix& MyMatrix::Translate(engine::Vec3 t)
{
    // The offset sits in the last column and is affected by earlier steps: after a scale by 2, a
    // translation by 1 moves points by 2.
    MyMatrix step;
    step._m[0][3] = t.x;
    step._m[1][3] = t.y;
    step._m[2][3] = t.z;
    return Multiply(step);
}

MyMatrix& MyMatrix::Rotate(engine::Quat q)
{
    // The columns of a rotation matrix are the rotated axes.
    const engine::Vec3 axes[3] = {q.Rotate({1, 0, 0}), q.Rotate({0, 1, 0}), q.Rotate({0, 0, 1})};
    MyMatrix step;
    for (std::size_t c = 0; c < 3; ++c)
    {
        step._m[0][c] = axes[c].x;
        step._m[1][c] = axes[c].y;
        step._m[2][c] = axes[c].z;
    }
    return Multiply(step);
}

MyMatrix& MyMatrix::Scale(engine::Vec3 s)
{
    MyMatrix step;
    step._m[0][0] = s.x;
    step._m[1][1] = s.y;
    step._m[2][2] = s.z;
    return Multiply(step);
}

MyMatrix& MyMatrix::Multiply(const MyMatrix& other)
{
    *this = *this * other;
    return *this;
}

MyMatrix MyMatrix::operator*(const MyMatrix& other) const
{
    // The product is gathered in separate rows, so multiplying a matrix by itself does not read
    // entries already overwritten.
    Rows r{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            for (std::size_t k = 0; k < 4; ++k)
                r[i][j] += _m[i][k] * other._m[k][j];
    return MyMatrix(r);
}

namespace
{
/// Gauss-Jordan elimination with partial pivoting; false when singular.
bool Invert(const MyMatrix::Rows& m, MyMatrix::Rows& out)
{
    // The left half starts as the matrix and the right half as the identity. The row operations
    // that turn the left into the identity turn the right into the inverse.
    double a[4][8];
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
        {
            a[i][j] = m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (std::size_t col = 0; col < 4; ++col)
    {
        // Taking the largest entry in the column lets a matrix with a zero on its diagonal, such
        // as one that swaps two axes, still be inverted.
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        // The limit is absolute, so a uniform scale of 1e-13 counts as singular.
        if (std::fabs(a[pivot][col]) < 1e-12)
            return false;
        for (std::size_t j = 0; j < 8; ++j)
            std::swap(a[col][j], a[pivot][j]);
        // Copied first, since the loop changes this entry to 1 while later columns still need the
        // old value. The same holds for `factor` below.
        const double scale = a[col][col];
        for (std::size_t j = 0; j < 8; ++j)
            a[col][j] /= scale;
        for (std::size_t row = 0; row < 4; ++row)
        {
            if (row == col)
                continue;
            const double factor = a[row][col];
            for (std::size_t j = 0; j < 8; ++j)
                a[row][j] -= factor * a[col][j];
        }
    }
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            out[i][j] = static_cast<float>(a[i][j + 4]);
    return true;
}
} // namespace

MyMatrix MyMatrix::Inverse() const
{
    // A singular matrix yields the identity, which is also a genuine inverse; `IsInvertible` tells
    // the two cases apart.
    Rows out{};
    if (!Invert(_m, out))
        return MyMatrix();
    return MyMatrix(out);
}

bool MyMatrix::IsInvertible() const
{
    Rows out{};
    return Invert(_m, out);
}

engine::Vec3 MyMatrix::MultiplyPoint(engine::Vec3 p) const
{
    const float x = _m[0][0] * p.x + _m[0][1] * p.y + _m[0][2] * p.z + _m[0][3];
    const float y = _m[1][0] * p.x + _m[1][1] * p.y + _m[1][2] * p.z + _m[1][3];
    const float z = _m[2][0] * p.x + _m[2][1] * p.y + _m[2][2] * p.z + _m[2][3];
    const float w = _m[3][0] * p.x + _m[3][1] * p.y + _m[3][2] * p.z + _m[3][3];
    // Matrices built from the steps above have w = 1 and skip the division. With w = 0 there is
    // nothing to divide by, so the undivided coordinates are returned.
    return w != 0.0f && w != 1.0f ? engine::Vec3{x / w, y / w, z / w} : engine::Vec3{x, y, z};
}

engine::Vec3 MyMatrix::MultiplyVector(engine::Vec3 v) const
{
    return {_m[0][0] * v.x + _m[0][1] * v.y + _m[0][2] * v.z,
            _m[1][0] * v.x + _m[1][1] * v.y + _m[1][2] * v.z,
            _m[2][0] * v.x + _m[2][1] * v.y + _m[2][2] * v.z};
}

} // namespace foundation

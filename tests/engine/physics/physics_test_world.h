/** @file
 * A small world for the physics tests: an engine with the physics world installed, a floor,
 * fruit-like balls (the body on the root tagged "Box", the circle on a child), and a listener
 * that writes every callback it hears into a journal.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/circle_collider_2d.h"
#include "engine/physics/contact_listener_2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body_2d.h"
#include "engine/sched/time.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace physics_test
{

using namespace engine;

/// Writes "<Hook> <label> <- <other object's name>" for every callback.
class Journal : public Component, public ContactListener2D
{
public:
    Journal(std::vector<std::string>* lines, std::string label) : _lines(lines), _label(std::move(label)) {}

    /// Runs inside every callback before it is written down.
    std::function<void(const char* hook, const Collision2D* collision, Collider2D* other)> onCallback;
    Collision2D lastCollision;

protected:
    void OnCollisionEnter2D(const Collision2D& c) override { Note("Enter", &c, nullptr); }
    void OnCollisionStay2D(const Collision2D& c) override { Note("Stay", &c, nullptr); }
    void OnCollisionExit2D(const Collision2D& c) override { Note("Exit", &c, nullptr); }
    void OnTriggerEnter2D(Collider2D& other) override { Note("TriggerEnter", nullptr, &other); }
    void OnTriggerExit2D(Collider2D& other) override { Note("TriggerExit", nullptr, &other); }

private:
    void Note(const char* hook, const Collision2D* c, Collider2D* other)
    {
        std::string name = "(gone)";
        if (c)
        {
            lastCollision = *c;
            if (SceneObject* o = c->GetObject())
                name = o->Name();
        }
        else if (other)
        {
            name = other->BodyObject().Name();
        }
        _lines->push_back(std::string(hook) + " " + _label + " <- " + name);
        if (onCallback)
            onCallback(hook, c, other);
    }

    std::vector<std::string>* _lines;
    std::string _label;
};

/// One engine with physics; tables of cases make one per case.
struct TestWorld
{
    std::vector<std::string> journal; // outlives the engine, whose teardown runs destroy steps
    Engine engine;
    PhysicsWorld& physics = PhysicsWorld::Install(engine);

    TestWorld()
    {
        Layers::Reset();
        Layers::Define(8, "BoxLayer");
        Layers::Define(9, "Throw");
    }
    ~TestWorld() { Layers::Reset(); }

    void Step(int frames = 1) { engine.StepFrames(frames); }

    /// A static floor whose top is at `top`, 20 m wide, 1 m thick.
    SceneObject& MakeFloor(float top = 0.0f, std::string name = "Floor")
    {
        SceneObject& floor = SceneObject::Create(std::move(name));
        floor.GetTransform().SetPosition({0.0f, top - 0.5f, 0.0f});
        floor.AddComponent<BoxCollider2D>().SetSize({20.0f, 1.0f});
        return floor;
    }

    /// A fruit-like ball: the dynamic body on the root (tagged "Box"), the circle on a child.
    SceneObject& MakeBall(std::string name, Vec2 position, float radius = 0.5f, SceneObject* parent = nullptr)
    {
        SceneObject& root = SceneObject::Create(std::move(name), parent);
        root.SetTag("Box");
        root.GetTransform().SetPosition({position.x, position.y, 0.0f});
        root.AddComponent<RigidBody2D>();
        SceneObject& child = SceneObject::Create("Collider", &root);
        child.AddComponent<CircleCollider2D>().SetRadius(radius);
        return root;
    }

    static RigidBody2D& Body(SceneObject& o) { return *o.GetComponent<RigidBody2D>(); }
    static CircleCollider2D& Circle(SceneObject& o)
    {
        return *o.GetComponentInChildren<CircleCollider2D>(true);
    }
    static float Y(SceneObject& o) { return o.GetTransform().Position().y; }

    Journal& Listen(SceneObject& o, std::string label)
    {
        return o.AddComponent<Journal>(&journal, std::move(label));
    }

    /// Journal lines that start with `prefix`.
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& line : journal)
            if (line.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }
};

struct PhysicsTest : ::testing::Test, TestWorld
{
};

} // namespace physics_test

/** @file
 * `SceneLayout`: the tuning values of the game scene (play field, launcher, fail line, fruit
 * bodies, pop animation, blast), read from the resource "Scenes/MyScene" with these defaults
 * for any value it leaves out. World units are metres; the camera shows 10.8 × 19.2 of them.
 */
#pragma once

#include <string>
#include <vector>

namespace game
{

struct SceneLayout
{
    float cameraHalfHeight = 9.6f; ///< orthographic size
    float boxHalfWidth = 4.7f;     ///< inner half width of the box
    float floorY = -7.6f;          ///< top of the floor
    float wallTopY = 5.2f;         ///< top of the side walls
    float wallThickness = 0.5f;
    float launcherY = 6.6f;          ///< where the launcher fruit waits
    float failLineY = 4.6f;          ///< the fail line
    float collectorY = -11.5f;       ///< centre of the zone that removes escaped fruits
    float fruitTemplateSize = 60.0f; ///< fruit picture width at scale 1 (fruits are scaled down)
    float fruitDensity = 1.0f;
    float fruitFriction = 0.35f;
    float fruitBounciness = 0.0f; ///< a landing fruit does not hop (and rocks less)
    float fruitLinearDamping = 0.1f;
    /// 1/s: high enough that the rocking of an off-centre fruit (below) dies out within about
    /// two seconds, low enough that a fruit on another's top still rolls off in well under two.
    float fruitAngularDamping = 10.0f;
    /// Where a fruit's centre of mass sits off its middle, as shares of its radius (x to the
    /// right on even levels and to the left on odd ones, y up; the fruit unturned). A fruit
    /// perched on another's top then tips and rolls off it instead of balancing there for
    /// ever, and on the floor it rocks to rest with that point low, a tenth of its radius
    /// from where it landed.
    float fruitCenterOfMassX = 0.03f;
    float fruitCenterOfMassY = -0.3f;
    float gravity = -20.0f; ///< m/s²: a quick, weighty fall
    float rotationT = 0.2f;
    std::vector<float> boomForce{6.0f, 9.0f, 12.0f};
    std::vector<float> boomRadiu{2.5f, 3.0f, 3.5f};

    /// The layout from the resource, or the defaults where it is missing or unreadable.
    static SceneLayout Load();
};

} // namespace game

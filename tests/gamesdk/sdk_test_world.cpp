/*
 * Boots the game headless against a local statistics peer, so that a test can step frames and then
 * look at what the server stored or what the queue file holds. Constructing a world starts its
 * first run; ending a run drops only the boot, while settings, data folder and peer stay for the
 * next one. Starting a run does not create the SDK: the first `Sdk()` call does, which leaves a
 * gap in which a test can swap the host or the configuration. The stepping helpers build on
 * `Frames`, which waits for the SDK's background work after each engine step.
 */
#include "tests/gamesdk/sdk_test_world.h"

#include "engine/net/web_request.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/platform.h"
#include "engine/sched/clock.h"
#include "game/game_boot.h"
#include "gamesdk/post_scheduler.h"
#include "gamesdk/sdk_config.h"

#include <arpa/inet.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace sdk_test
{
namespace
{
// An upper bound, not a delay: the wait ends as soon as the file work is done, and a stuck worker
// gives a failed expectation instead of a hung test.
constexpr auto FILE_WORK_LIMIT = std::chrono::seconds(10);
} // namespace

SlowAdIdHost& InstallSlowHost(SdkWorld& world)
{
    engine::HostSettings settings;
    settings.app = {"com.kelvaro.test", "1.2.3", 1002003};
    settings.dataDir = world.DataDir();
    settings.openLinks = false;
    auto host = std::make_unique<SlowAdIdHost>(settings);
    // Taken before the pointer is moved away. The host stays at the same heap address, so the
    // reference holds until another host replaces it, for instance at the next `StartRun`.
    SlowAdIdHost& ref = *host;
    engine::Platform::SetHost(std::move(host));
    return ref;
}

int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still 0, which lets the system pick a free one; `getsockname` then
    // reads the chosen port back into the same structure.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(fd);
        throw std::runtime_error("cannot bind a loopback port");
    }
    ::close(fd);
    // The socket was bound but never put into the listening state, so connecting to this port
    // finds no listener.
    return ntohs(address.sin_port);
}

std::vector<std::string> Keys(const GameSdk::Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

namespace
{
// Carries over only what the server side needs. Version name, conversion data, attribution delay
// and host bridge are read by `StartRun` instead.
testing_support::StatsPeerSettings PeerSettings(const WorldSettings& world)
{
    testing_support::StatsPeerSettings peer;
    peer.encrypt = world.encrypt;
    peer.desKey = world.desKey;
    peer.serverDesKey = world.serverDesKey;
    peer.abAccessKey = world.abAccessKey;
    peer.abDesKey = world.abDesKey;
    peer.sdkAbAccessKey = world.sdkAbAccessKey;
    peer.sdkAbDesKey = world.sdkAbDesKey;
    peer.abPlan = world.abPlan;
    peer.showUnencrypted = world.showUnencrypted;
    peer.multipleDataLimit = world.multipleDataLimit;
    return peer;
}
} // namespace

// The peer is built from the member, since the parameter has already been moved from. This relies
// on `_settings` being declared before `_peer` in the class.
SdkWorld::SdkWorld(WorldSettings settings) : _settings(std::move(settings)), _peer(PeerSettings(_settings))
{
    StartRun();
}

// The bridge switch and the clock offset are static state that outlives the world, so both go back
// to their defaults for the next test, after the run that used them has ended.
SdkWorld::~SdkWorld()
{
    EndRun();
    GameSdk::GameSdkManagerBase::SetHostBridgeEnabled(GameSdk::GameSdkManagerBase::HostBridgeByDefault);
    engine::Clock::SetOffsetSeconds(0);
}

void SdkWorld::SetConfigValue(const std::string& key, const GameSdk::Json& value)
{
    _peer.SetConfigValue(key, value);
}

void SdkWorld::StartRun(double clockOffsetHours)
{
    _peer.UseConfig();
    if (_settings.hostBridge)
        GameSdk::GameSdkManagerBase::SetHostBridgeEnabled(*_settings.hostBridge);

    // The game's services without its scene, headless and without drawing; the host carries
    // the test's version, the attribution SDK the test's conversion data.
    game::BootOptions boot;
    boot.dataDir = DataDir();
    boot.draw = false;
    boot.scene.clear();
    boot.clockOffsetHours = clockOffsetHours;
    boot.attributionDelaySeconds = _settings.attributionDelaySeconds;
    if (_settings.conversionData)
    {
        const auto file = _peer.Dir() / "conversion.json";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << *_settings.conversionData;
        boot.attributionFile = file;
    }
    // The world's version name also gives the version code here, so "1.0.9" is installed with
    // 1000009. Each run installs a new host, which drops one that a test had set during the
    // previous run.
    boot.beforeLoad = [this](game::GameBoot&)
    {
        engine::HostSettings host;
        host.app = {"com.kelvaro.test", _settings.versionName,
                    GameSdk::GameSdkManagerBase::GetAppVersionCode(_settings.versionName)};
        host.dataDir = DataDir();
        host.openLinks = false;
        engine::Platform::SetHost(std::make_unique<engine::DesktopHostApplication>(host));
    };
    _boot = std::make_unique<game::GameBoot>(std::move(boot));
}

// Afterwards `_boot` is null, and `Frames` must not be called until `StartRun` has made a new one.
void SdkWorld::EndRun()
{
    _boot.reset();
}

GameSdk::GameSdkManager& SdkWorld::Sdk()
{
    if (GameSdk::GameSdkManager* sdk = GameSdk::GameSdkManager::InstanceIfAny())
        return *sdk;
    GameSdk::GameSdkManager* sdk = nullptr;
    try
    {
        sdk = &GameSdk::GameSdkManager::Instance();
    }
    catch (...)
    {
        // A failed start-up can leave an instance behind with its queue already reading the file.
        // That work is waited for before the exception goes on, so the test sees a settled state.
        if (GameSdk::GameSdkManager* made = GameSdk::GameSdkManager::InstanceIfAny();
            made && made->Scheduler())
            made->Scheduler()->WaitForFileWork(FILE_WORK_LIMIT);
        throw;
    }
    EXPECT_TRUE(sdk->Scheduler()->WaitForFileWork(FILE_WORK_LIMIT));
    return *sdk;
}

GameSdk::PostScheduler& SdkWorld::Queue()
{
    GameSdk::PostScheduler* queue = Sdk().Scheduler();
    if (!queue)
        throw std::logic_error("the SDK has no report queue");
    return *queue;
}

// Steps singly even for a large `count`, so that file work handed over in one frame is done before
// the next frame begins.
void SdkWorld::Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        _boot->Engine().StepFrames(1);
        EXPECT_TRUE(testing_support::StatsPeer::AwaitSdkWork()) << "the queue file worker is stuck";
    }
}

// The condition is tested before each frame and once more after the last, so one that already
// holds costs no frame. The default of 1200 frames is 20 s of engine time.
bool SdkWorld::FramesUntil(const std::function<bool()>& done, int maxFrames)
{
    for (int i = 0; i < maxFrames; ++i)
    {
        if (done())
            return true;
        Frames(1);
    }
    return done();
}

// More reports than asked for also satisfy this; a test that needs an exact number has to check
// `Stored()` itself.
bool SdkWorld::UntilStored(std::size_t count, int maxFrames)
{
    return FramesUntil([&] { return static_cast<std::size_t>(Server().Store().ReportTotal()) >= count; },
                       maxFrames);
}

std::vector<GameSdk::Json> SdkWorld::StoredJson() const
{
    std::vector<GameSdk::Json> out;
    for (const statsd::StoredReport& r : Stored())
        out.push_back(GameSdk::Json::parse(r.body));
    return out;
}

std::filesystem::path SdkWorld::QueueFile() const
{
    return DataDir() / GameSdk::PostScheduler::DataFileName;
}

std::vector<std::string> SdkWorld::QueueLines() const
{
    // A missing file gives an empty list. A last line without a line feed still counts: "a\nb" and
    // "a\nb\n" both give two lines.
    std::ifstream in(QueueFile(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void SdkWorld::WriteQueueFile(const std::string& text) const
{
    std::ofstream(QueueFile(), std::ios::binary | std::ios::trunc) << text;
}

} // namespace sdk_test

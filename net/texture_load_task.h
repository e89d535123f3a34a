/** @file
 * `TextureLoadTask`: loads an image file into a `TextureItem` through the task scheduler.
 * Loads of one file at once are joined: one read, every caller gets the same item (joined ones
 * with the flag true).
 *
 * What is loaded is sized before it is decoded: at most `MAX_IMAGE_BYTES` are read, and only
 * a PNG, JPEG, GIF or BMP whose header gives at most `MAX_IMAGE_SIDE` pixels a side is
 * decoded (a picture of a few kilobytes can announce a gigabyte of pixels). Anything else
 * ends the load with a warning and no callback, as a failed load does.
 */
#pragma once

#include "net/web_async_task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace net
{

class TextureItem;

class TextureLoadTask : public WWWAsyncTask
{
public:
    static constexpr std::uint64_t MAX_IMAGE_BYTES = 16 * 1024 * 1024;
    static constexpr int MAX_IMAGE_SIDE = 4096;

    struct ImageSize
    {
        int width = 0;
        int height = 0;
    };
    /// The pixel size a PNG, JPEG, GIF or BMP announces in its header; none for anything else.
    static std::optional<ImageSize> ReadImageSize(const std::vector<std::uint8_t>& bytes);

    using OnLoadAction = std::function<void(const std::shared_ptr<TextureItem>& item, bool isDuplicatedTask)>;

    /// An empty key throws std::invalid_argument "Invalid key."; a path starting with "/" is
    /// loaded as "file://" + path.
    TextureLoadTask(std::string key, const std::string& filePath, bool compress, bool forceOpaque,
                    bool readableIfNoCompress, OnLoadAction onLoadAction);

    void StartLoad() { StartTask(false); }

protected:
    engine::Routine OnWWWDone(WebLoader& loader, std::string error) override;

private:
    OnLoadAction mOnLoadAction;
    std::string mKey;
    bool mCompress;
    bool mForceOpaque;
    bool mReadableIfNoCompress;
};

} // namespace net

/** @file
 * `TextureLoadTask`: loads an image file into a `TextureItem` through the task scheduler.
 * Loads of one file at once are joined: one read, every caller gets the same item (joined ones
 * with the flag true).
 */
#pragma once

#include "net/web_async_task.h"

#include <functional>
#include <memory>

namespace net
{

class TextureItem;

class TextureLoadTask : public WWWAsyncTask
{
public:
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

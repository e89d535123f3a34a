/** @file
 * Folders and names of built-in resources (relative to the resources folder, no extension).
 */
#pragma once

namespace foundation
{

class ResourceDef
{
public:
    static constexpr const char* SHEET_DIR = "Excel2Json/";
    static constexpr const char* ANIM_DIR = "Animation/";
    /// The member of a data sheet that holds its rows.
    static constexpr const char* EXCEL_KEY = "excel";
    static constexpr const char* GENERAL_DIALOG = "UIRes/GeneralDialog/";
    static constexpr const char* DIALOGS = "Dialogs/";
    static constexpr const char* COMMON_DIR = "UIRes/Common/";
    static constexpr const char* FONT_DIR = "Font/";
    static constexpr const char* AUDIO_DIR = "Audio/";
    static constexpr const char* AUDIO_CLICK = "btnClick";
    static constexpr const char* AUDIO_DIALOG_SHOW = "dialog_show";
    static constexpr const char* ANIM_BUTTON_CLICK = "button_click";
    static constexpr const char* ANIM_BUTTON_ALIGNED_CLICK = "button_aligned_click";
};

} // namespace foundation

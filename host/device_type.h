/** @file
 * `DeviceType`: the kinds of device the host bridge tells apart.
 */
#pragma once

enum class DeviceType
{
    ANDROID = 0,
    IPHONE = 1,
    IPAD = 2,
    IPHONEX = 3,
    EDITOR = 4,
    IOS = 5,
};

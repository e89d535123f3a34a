/** @file
 * `GlobalConfig`: the game's static build configuration. Keys, ids and addresses are build
 * settings with placeholder values here; the product's own values are supplied by its build.
 */
#pragma once

namespace game
{

struct GlobalConfig
{
    static constexpr bool IS_EDITOR = false;
    static constexpr bool IS_RELEASE = true;
    static constexpr bool IS_Force_Money_User = true;
    static constexpr bool IS_OPEN_MY_LOG = false;
    static constexpr bool IS_OPEN_MAIN_LOG = false;
    static constexpr const char* PRO_KEY = "PLACEHOLDERPRODUCTKEY000";
    static constexpr const char* ACCESS_KEY = "PLACEHOLDERACCESSKEY000000000000";
    static constexpr const char* BONANZA_KEY = "PLACEHOLDERBONANZAKEY0000";
    static constexpr const char* BONANZA_SECRET = "PLACEHOLDERBONANZASECRET00000000";
    static constexpr int CID = 550;
    static constexpr int DATA_CHANNEL = 542;
    static constexpr int ID_105 = 616;
    static constexpr int ID_45 = 2390;
    static constexpr int ID_101 = 2391;
    static constexpr int ID_103 = 2392;
    static constexpr const char* policyLink = "https://res.example.invalid/Kelvaro/privacy.html";
    static constexpr const char* termsUseLink = "https://res.example.invalid/Kelvaro/service.html";
    static constexpr const char* contactEmail = "support@example.invalid";
    static constexpr const char* packName = "com.kelvaro.gp";
    static constexpr const char* testPackName = "com.kelvaro.gp.test";
    static constexpr const char* gameName = "Kelvaro";
    static constexpr bool IS_IPHONE = false;
    static constexpr const char* APP_ID = "0000000000";
};

} // namespace game

# Third-party libraries of the browser build: the same libraries as the desktop's, built static
# from Debian's source packages by scripts/web-deps.sh into a cache folder, which writes the
# prefix of each into prefixes.cmake. They are imported here under the targets the desktop's
# find_package calls make, so the folders' CMake files name the same targets on both platforms.
set(KELVARO_WEB_CACHE "$ENV{HOME}/.cache/kelvaro-web" CACHE PATH "Libraries of the browser build (scripts/web-deps.sh)")
if(NOT EXISTS "${KELVARO_WEB_CACHE}/prefixes.cmake")
  message(FATAL_ERROR "No web libraries in ${KELVARO_WEB_CACHE}: run scripts/web-deps.sh first")
endif()
include("${KELVARO_WEB_CACHE}/prefixes.cmake")

# kelvaro_web_import(TARGET PREFIX LIB [INCLUDES dirs...] [DEPS targets...])
function(kelvaro_web_import target prefix lib)
  cmake_parse_arguments(ARG "" "" "INCLUDES;DEPS" ${ARGN})
  set(location "${prefix}/lib/lib${lib}.a")
  if(NOT EXISTS "${location}")
    message(FATAL_ERROR "${location} is missing: run scripts/web-deps.sh")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set(includes "${prefix}/include")
  foreach(i ${ARG_INCLUDES})
    list(APPEND includes "${prefix}/include/${i}")
  endforeach()
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${location}"
                        INTERFACE_INCLUDE_DIRECTORIES "${includes}"
                        INTERFACE_LINK_LIBRARIES "${ARG_DEPS}")
endfunction()

kelvaro_web_import(ZLIB::ZLIB "${KELVARO_WEB_ZLIB}" z)
kelvaro_web_import(PNG::PNG "${KELVARO_WEB_LIBPNG1_6}" png16 INCLUDES libpng16 DEPS ZLIB::ZLIB)
kelvaro_web_import(SDL2::SDL2 "${KELVARO_WEB_LIBSDL2}" SDL2 INCLUDES SDL2)
kelvaro_web_import(SDL2_image::SDL2_image "${KELVARO_WEB_LIBSDL2_IMAGE}" SDL2_image INCLUDES SDL2 DEPS SDL2::SDL2 PNG::PNG)
kelvaro_web_import(Freetype::Freetype "${KELVARO_WEB_FREETYPE}" freetype INCLUDES freetype2)
kelvaro_web_import(SDL2_ttf::SDL2_ttf "${KELVARO_WEB_LIBSDL2_TTF}" SDL2_ttf INCLUDES SDL2 DEPS SDL2::SDL2 Freetype::Freetype)
kelvaro_web_import(SDL2_mixer::SDL2_mixer "${KELVARO_WEB_LIBSDL2_MIXER}" SDL2_mixer INCLUDES SDL2 DEPS SDL2::SDL2)
kelvaro_web_import(box2d::box2d "${KELVARO_WEB_BOX2D}" box2d)
# Built with our settings (64-bit user data, web/toolchain/box2d): its users see them too.
set_property(TARGET box2d::box2d PROPERTY INTERFACE_COMPILE_DEFINITIONS B2_USER_SETTINGS)
kelvaro_web_import(SQLite::SQLite3 "${KELVARO_WEB_SQLITE3}" sqlite3)
kelvaro_web_import(PkgConfig::NETTLE "${KELVARO_WEB_NETTLE}" nettle)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${KELVARO_WEB_NLOHMANN_JSON3}/include")
# {fmt}, header-only: the shortest round-trip text of floats, which this libc++ lacks.
add_library(fmt::fmt-header-only INTERFACE IMPORTED GLOBAL)
set_target_properties(fmt::fmt-header-only PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${KELVARO_WEB_FMTLIB}/include"
                      INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
# One thread: the browser build needs no special headers of its host (see engine/platform).
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

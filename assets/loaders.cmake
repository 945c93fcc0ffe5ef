# Texture loading and the bitmap font, one backend per platform:
#   Windows: texture_loader_wic.cpp (WIC through COM), bitmap_font_gdi.cpp
#   Linux:   texture_loader_png.cpp (libpng), bitmap_font_freetype.cpp
# texture_upload.cpp is shared. png_decode is a library of its own so that
# tests and the fuzz target reach the Linux decoder without a context.

set(ASSETS_DIR ${CMAKE_CURRENT_LIST_DIR})

if(NOT WIN32)
    find_package(PNG REQUIRED)
    add_library(png_decode STATIC ${ASSETS_DIR}/png_decode.cpp)
    target_include_directories(png_decode PUBLIC ${ASSETS_DIR})
    target_link_libraries(png_decode PUBLIC PNG::PNG PRIVATE project_warnings)
endif()

# Whether a PNG's image data ends with the rows its header declares, without
# inflating it into memory; no OpenGL, no decoder, for both loaders and its
# fuzz target.
add_library(png_data_check STATIC ${ASSETS_DIR}/png_data_check.cpp)
target_include_directories(png_data_check PUBLIC ${ASSETS_DIR})
target_link_libraries(png_data_check PRIVATE project_warnings)

if(FUZZING)
    return()
endif()

find_package(OpenGL REQUIRED)

# The limits on images from files (their sizes, and data that must end with
# their rows), shared by both loaders; no OpenGL, so that it is unit-tested
# alone.
add_library(file_image_limits STATIC ${ASSETS_DIR}/file_image_limits.cpp)
target_include_directories(file_image_limits PUBLIC ${ASSETS_DIR})
target_link_libraries(file_image_limits PUBLIC facts png_data_check PRIVATE project_warnings)

add_library(asset_loaders STATIC ${ASSETS_DIR}/texture_upload.cpp)
target_include_directories(asset_loaders PUBLIC ${ASSETS_DIR})
target_link_libraries(asset_loaders PUBLIC file_image_limits PRIVATE outside_file project_warnings)
if(TARGET shell_interface)
    # The loaders read `display`; the program picks the backend that fills it.
    target_link_libraries(asset_loaders PUBLIC shell_interface)
endif()

if(WIN32)
    target_sources(asset_loaders PRIVATE ${ASSETS_DIR}/texture_loader_wic.cpp ${ASSETS_DIR}/bitmap_font_gdi.cpp)
    target_link_libraries(asset_loaders PUBLIC windowscodecs ole32 uuid gdi32 OpenGL::GL)
else()
    find_package(Freetype REQUIRED)
    find_package(Threads REQUIRED)
    target_sources(asset_loaders PRIVATE ${ASSETS_DIR}/texture_loader_png.cpp ${ASSETS_DIR}/bitmap_font_freetype.cpp)
    target_link_libraries(asset_loaders PUBLIC png_decode Freetype::Freetype Threads::Threads OpenGL::GL)
endif()

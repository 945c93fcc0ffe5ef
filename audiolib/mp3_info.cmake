# The MP3 header parser alone, with no decoder or output behind it, so that
# preflight and the fuzz target link it without the rest of the library.
add_library(mp3_info STATIC ${CMAKE_CURRENT_LIST_DIR}/mp3_info.cpp)
set_target_properties(mp3_info PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(mp3_info PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mp3_info PRIVATE project_warnings)

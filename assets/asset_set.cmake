# The embedded asset set: the generated content (CONTENT_DIR, from content/)
# assembled into one read-only library, `asset_set`, behind asset_set.h.
enable_language(ASM)

if(WIN32)
    # PE/COFF: read-only initialised data.
    set(RODATA_SECTION ".rdata,\"dr\"")
    set(SECTION_TAIL "")
else()
    # ELF: read-only, allocated; and no executable stack wanted.
    set(RODATA_SECTION ".rodata.asset_set,\"a\",@progbits")
    set(SECTION_TAIL "    .section .note.GNU-stack,\"\",@progbits")
endif()

set(TEXTURE_BLOBS "")
set(TEXTURE_OFFSETS "")
set(TEXTURE_LENGTHS "")
foreach(id RANGE 1 ${EMBEDDED_IMAGE_COUNT})
    set(name ${id})
    if(id LESS 10)
        set(name 0${id})
    endif()
    string(APPEND TEXTURE_BLOBS "texture_${id}:\n    .incbin \"${CONTENT_DIR}/texture_${name}.png\"\ntexture_${id}_end:\n")
    string(APPEND TEXTURE_OFFSETS "    .long texture_${id} - asset_textures\n")
    string(APPEND TEXTURE_LENGTHS "    .long texture_${id}_end - texture_${id}\n")
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/asset_set.S.in ${CMAKE_CURRENT_BINARY_DIR}/asset_set.S @ONLY)

add_library(asset_set STATIC asset_set.cpp ${CMAKE_CURRENT_BINARY_DIR}/asset_set.S)
target_include_directories(asset_set PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} PRIVATE ${CONTENT_DIR})
target_link_libraries(asset_set PUBLIC facts)
target_link_libraries(asset_set PRIVATE project_warnings)
# .incbin is invisible to dependency scanning: name the files.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/asset_set.S PROPERTIES OBJECT_DEPENDS "${CONTENT_FILES}")
set_source_files_properties(asset_set.cpp PROPERTIES OBJECT_DEPENDS "${CONTENT_DIR}/mesh_table.inc")
add_dependencies(asset_set content)

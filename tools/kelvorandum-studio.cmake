# The studio: the demo's own code in a live workbench, on Dear ImGui from Debian's
# libimgui-dev. The package ships its SDL2 and OpenGL 2 backends as sources only; they are
# compiled here, quietly, as the third-party code they are.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
set(IMGUI_BACKENDS /usr/share/doc/libimgui-dev/examples/backends)
add_library(kelvo_imgui_backends STATIC ${IMGUI_BACKENDS}/imgui_impl_sdl.cpp ${IMGUI_BACKENDS}/imgui_impl_opengl2.cpp)
target_compile_options(kelvo_imgui_backends PRIVATE -w)
pkg_get_variable(IMGUI_INCLUDE_DIR imgui includedir)
target_include_directories(kelvo_imgui_backends PUBLIC ${IMGUI_INCLUDE_DIR}/backends)
target_link_libraries(kelvo_imgui_backends PUBLIC PkgConfig::IMGUI PkgConfig::SDL2 OpenGL::GL)

# Everything but the entry point, so the tests drive a studio in process.
set(STUDIO_DIR ${CMAKE_SOURCE_DIR}/studio)
file(GLOB STUDIO_SOURCES CONFIGURE_DEPENDS ${STUDIO_DIR}/*.cpp)
list(REMOVE_ITEM STUDIO_SOURCES ${STUDIO_DIR}/main.cpp)
add_library(kelvo_studio STATIC ${STUDIO_SOURCES})
target_include_directories(kelvo_studio PUBLIC ${STUDIO_DIR})
target_link_libraries(kelvo_studio PUBLIC kelvo_engine kelvo_choreography kelvo_imgui_backends kelvo_waveform kelvo_capture)

add_executable(kelvorandum-studio ${STUDIO_DIR}/main.cpp)
target_link_libraries(kelvorandum-studio PRIVATE kelvo_studio kelvo_command_line kelvo_data_folder)

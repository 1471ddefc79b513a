# kelvorandum-images: draws the demo's overlay PNGs with cairo and pango (scripts/make-images.sh runs it into Data/).
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo pangofc fontconfig cairo)
add_executable(kelvorandum-images ${CMAKE_CURRENT_SOURCE_DIR}/kelvorandum-images.cpp)
target_include_directories(kelvorandum-images SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_link_libraries(kelvorandum-images PRIVATE zemb kelvo_command_line kelvo_demo_tracks kelvo_atomic_file PkgConfig::PANGOCAIRO)

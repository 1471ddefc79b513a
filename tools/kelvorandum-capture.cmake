# Frame-exact capture of the production to PNG frames or MP4. The capture pipeline (read
# back, write on a worker thread, PNG and ffmpeg writers) is a library the benchmark shares.
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)
file(GLOB KELVO_CAPTURE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/capture/*.cpp)
add_library(kelvo_capture STATIC ${KELVO_CAPTURE_SOURCES})
target_include_directories(kelvo_capture PUBLIC ${CMAKE_CURRENT_LIST_DIR}/capture)
target_link_libraries(kelvo_capture PUBLIC kelvo_engine kelvo_atomic_file PNG::PNG Threads::Threads)

add_executable(kelvorandum-capture kelvorandum-capture.cpp)
target_link_libraries(kelvorandum-capture PRIVATE kelvo_engine kelvo_capture kelvo_command_line kelvo_data_folder kelvo_flashcheck)

# Frame-exact capture of the production to PNG frames or MP4, through the capture library (capture/)
# and its flash check (capture/flashcheck/).
add_executable(kelvorandum-capture kelvorandum-capture.cpp)
target_link_libraries(kelvorandum-capture PRIVATE kelvo_headless_demo kelvo_capture kelvo_command_line kelvo_data_folder
                      kelvo_flashcheck)
target_link_libraries(kelvorandum-capture PRIVATE kelvo_survey)

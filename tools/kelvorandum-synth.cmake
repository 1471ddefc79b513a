# kelvorandum-synth: renders the demo's music from its text score (content/*.score).
# The synthesiser itself is a library so its tests can parse and render without a process.
file(GLOB KELVO_SYNTH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/synth/*.cpp)
add_library(kelvo_synth STATIC ${KELVO_SYNTH_SOURCES})
target_include_directories(kelvo_synth PUBLIC ${CMAKE_CURRENT_LIST_DIR}/synth)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_package(Threads REQUIRED)
target_link_libraries(kelvo_synth PUBLIC zemb PkgConfig::SNDFILE Threads::Threads PRIVATE kelvo_regular_file kelvo_atomic_file)
# Optimised even in debug builds: a whole song is about three million stereo samples.
target_compile_options(kelvo_synth PRIVATE -O2)

add_executable(kelvorandum-synth ${CMAKE_CURRENT_LIST_DIR}/kelvorandum-synth.cpp)
target_link_libraries(kelvorandum-synth PRIVATE kelvo_synth kelvo_command_line)

# Every tool's command line has one shape: --help, --version and an unknown option, run as
# programs. The studio joins the table wherever it is built.
kelvo_add_test(tools_cli_test SOURCES tools_cli_test.cpp LIBS kelvo_demo_tracks LABELS tool)
set(KELVO_CLI_TOOLS kelvorandum-capture kelvorandum-tracks kelvorandum-synth kelvorandum-images kelvorandum-sky)
target_compile_definitions(tools_cli_test PRIVATE
  KELVO_VERSION="${PROJECT_VERSION}"
  KELVO_TOOLS="$<JOIN:$<TARGET_FILE:kelvorandum-capture>;$<TARGET_FILE:kelvorandum-tracks>;$<TARGET_FILE:kelvorandum-synth>;$<TARGET_FILE:kelvorandum-images>;$<TARGET_FILE:kelvorandum-sky>,:>"
  KELVO_STUDIO="$<$<TARGET_EXISTS:kelvorandum-studio>:$<TARGET_FILE:kelvorandum-studio>>")
add_dependencies(tools_cli_test ${KELVO_CLI_TOOLS})

# The xmdeck tests run the real binary.
if(TARGET tools_xmdeck_test AND TARGET xmdeck)
  add_dependencies(tools_xmdeck_test xmdeck)
  target_compile_definitions(tools_xmdeck_test PRIVATE XMDECK_PATH="$<TARGET_FILE:xmdeck>")
endif()

# The xmplay tests run the real binary.
if(TARGET tools_xmplay_test AND TARGET xmplay)
  add_dependencies(tools_xmplay_test xmplay)
  target_compile_definitions(tools_xmplay_test PRIVATE XMPLAY_PATH="$<TARGET_FILE:xmplay>")
endif()

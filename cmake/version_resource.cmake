# brask_version_resource(TARGET DESCRIPTION): gives a Windows program its version resource, made
# from the project's version by the resource compiler (windres for mingw).
function(brask_version_resource target description)
  set(BRASK_RC_NAME ${target})
  set(BRASK_RC_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

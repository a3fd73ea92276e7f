# The game as a page's program (brask.js, brask.wasm and brask.data, the sample castle packed for
# the module's file system at /castle). scripts/build-web.sh puts them beside the page.
set_target_properties(brask PROPERTIES SUFFIX ".js")
target_link_options(brask PRIVATE
  # The game's loop blocks in waitKey and sleepMs; ASYNCIFY lets those waits hand the page's thread
  # back to the browser and resume later, so the loop stays as it is on the desktop.
  -sASYNCIFY
  # Only the functions that are on the stack while the game waits are rewritten to unwind and
  # resume (a file: one per line, as the optimiser names them after inlining). Rewriting every
  # function that might (any indirect call could) made brask.wasm half as large again, and slower
  # to compile and to run. A function missing here breaks the first wait after it: the browser
  # tests' walk through the castle fails.
  -sASYNCIFY_ONLY=@${CMAKE_CURRENT_SOURCE_DIR}/web/sleeping_functions.txt
  -sASYNCIFY_STACK_SIZE=65536
  -sINITIAL_MEMORY=64MB
  -sALLOW_MEMORY_GROWTH=1
  # runGame's return ends the program: the page is told through Module.onExit.
  -sEXIT_RUNTIME=1
  # The page writes a castle it was given into the file system before the game starts.
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','HEAP32','HEAPU8','UTF8ToString']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  # SDL's Web Audio driver resumes the audio context on the first key with these (a file: their
  # names start with a dollar sign, which CMake's generators would double).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_SOURCE_DIR}/web/library_functions.json
  --preload-file ${PROJECT_SOURCE_DIR}/data@/castle
)
set_property(TARGET brask APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/data/game.txt
  ${CMAKE_CURRENT_SOURCE_DIR}/web/sleeping_functions.txt)

# Sourced by the web stage's scripts: the environment every emcc call needs on Debian.
# Node here does not look in Debian's module folder, where emscripten's optimiser finds acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Node's own fetch makes emscripten's output fail to load its .wasm under Node (and autoconf's
# "can run C programs" check with it).
export NODE_OPTIONS=--no-experimental-fetch
# emcc and its kin run "python3" from PATH, which on some machines is a version manager's shim that
# starts several shells per call; Debian's own python3 (emscripten's dependency) starts at once.
export EMSDK_PYTHON=/usr/bin/python3

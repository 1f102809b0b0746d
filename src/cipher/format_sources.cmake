# The format's cryptography-free sources, relative to this folder: the
# desktop's cipher_format library and the page's WebAssembly module both build
# exactly these.
set(CIPHER_FORMAT_SOURCES armour.cpp format.cpp utf8.cpp)
list(TRANSFORM CIPHER_FORMAT_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")

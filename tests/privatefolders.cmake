# The private folders of every test (see tests/CMakeLists.txt), made afresh:
#   cmake -DROOT=<folder> -DLIST=<file of test names> -P privatefolders.cmake
# Each test gets <ROOT>/<test>/home with .config, .local/state, .local/share
# and .cache, and a runtime folder only its owner may enter, as Qt wants it.
file(REMOVE_RECURSE ${ROOT})
file(STRINGS ${LIST} tests)
foreach(test ${tests})
  foreach(folder home/.config home/.local/state home/.local/share home/.cache runtime)
    file(MAKE_DIRECTORY ${ROOT}/${test}/${folder})
  endforeach()
  file(CHMOD ${ROOT}/${test}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

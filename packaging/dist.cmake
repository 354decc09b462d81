# The source archive: `cmake --build build --target dist` writes vork-<version>.tar.gz into the
# build folder, holding exactly the files git tracks at the commit checked out (git archive),
# below a folder vork-<version>/. Changes not yet committed are not in it.
find_package(Git QUIET)
set(dist_name ${PROJECT_NAME}-${PROJECT_VERSION})
if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
  add_custom_target(dist
    COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} archive --format=tar.gz --prefix=${dist_name}/
            -o ${CMAKE_BINARY_DIR}/${dist_name}.tar.gz HEAD
    COMMENT "Writing ${dist_name}.tar.gz from the files git tracks"
    VERBATIM)
else()
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -E echo "dist needs git and a git checkout of the sources"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

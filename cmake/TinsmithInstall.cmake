# `cmake --install build --prefix P`: the two libraries, the public headers (tinsmith/ and qz/),
# the CMake package a host finds with find_package(Tinsmith) (imported targets Tinsmith::tinsmith
# and Tinsmith::qzkernel) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(TINSMITH_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tinsmith)

# The library finds the kernel beside itself wherever the tree is installed.
set_target_properties(tinsmith qzkernel PROPERTIES INSTALL_RPATH "$ORIGIN"
                      VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

install(TARGETS tinsmith qzkernel EXPORT TinsmithTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/tinsmith DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
# qz_test.h arms the kernel's failure injection for the library's own tests: no host's business.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/kernel/include/qz DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "qz_test.h" EXCLUDE)
install(EXPORT TinsmithTargets NAMESPACE Tinsmith:: DESTINATION ${TINSMITH_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TinsmithConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/cmake/TinsmithConfig.cmake
                              INSTALL_DESTINATION ${TINSMITH_CMAKE_DIR})
# No promise across minor versions before 1.0: the exports' records may still change.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/TinsmithConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/TinsmithConfig.cmake ${CMAKE_BINARY_DIR}/cmake/TinsmithConfigVersion.cmake
        DESTINATION ${TINSMITH_CMAKE_DIR})

# The prefix is read from where the file lies, so that an install to any --prefix is right.
file(RELATIVE_PATH TINSMITH_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tinsmith.pc.in ${CMAKE_BINARY_DIR}/cmake/tinsmith.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/tinsmith.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

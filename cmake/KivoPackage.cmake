# The installed package: the static libraries, their headers under include/kivo (one folder per
# library folder, as in the build's include roots) and the CMake package KivoSentro. Its target
# KivoSentro::Sentro brings the inspector, its tools and the platform to a host;
# KivoSentro::SentroOff brings the platform and the two embedding components doing nothing; and
# KivoSentro::Host is one of the two, chosen by the host's option KIVO_SENTRO.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

function(kivo_install_package)
  get_property(libraries GLOBAL PROPERTY KIVO_LIBRARIES)
  foreach(library ${libraries})
    get_target_property(folders ${library} KIVO_FOLDERS)
    foreach(dir ${folders})
      install(DIRECTORY ${dir} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kivo FILES_MATCHING PATTERN "*.h")
    endforeach()
  endforeach()

  add_library(kivo_sentro INTERFACE)
  set_target_properties(kivo_sentro PROPERTIES EXPORT_NAME Sentro)
  target_link_libraries(kivo_sentro INTERFACE kivo_tools kivo_inspector kivo_platform)
  add_library(KivoSentro::Sentro ALIAS kivo_sentro)
  set_target_properties(kivo_sentro_off PROPERTIES EXPORT_NAME SentroOff)

  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KivoSentro)
  install(TARGETS ${libraries} kivo_sentro kivo_sentro_off EXPORT KivoSentroTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT KivoSentroTargets NAMESPACE KivoSentro:: DESTINATION ${config_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KivoSentroConfig.cmake.in
    ${PROJECT_BINARY_DIR}/KivoSentroConfig.cmake INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/KivoSentroConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/KivoSentroConfig.cmake ${PROJECT_BINARY_DIR}/KivoSentroConfigVersion.cmake
    DESTINATION ${config_dir})
endfunction()

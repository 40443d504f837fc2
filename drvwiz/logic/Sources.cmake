# The wizard's portable logic, compiled natively for the tests and with mingw-w64 for Drvwiz.exe.
set(DRVWIZ_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InfFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstalledDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WizardDialog.cpp)
set(DRVWIZ_LOGIC_DIR ${CMAKE_CURRENT_LIST_DIR})

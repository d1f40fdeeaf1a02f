# The failing system wrapper, shared by the test suite and the fuzz targets.
if(NOT TARGET kestovar_fault_system)
  add_library(kestovar_fault_system STATIC ${CMAKE_CURRENT_LIST_DIR}/FaultSystem.cpp)
  target_include_directories(kestovar_fault_system PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(kestovar_fault_system PUBLIC kestovar_platform PRIVATE kestovar_warnings)
endif()

include_directories(${PROJECT_SOURCE_DIR})
add_compile_options(-isystem ${CMAKE_SOURCE_DIR}/newsclient -I${CMAKE_SOURCE_DIR}/agent)

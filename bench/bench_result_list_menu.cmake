find_package(SQLite3 REQUIRED)
target_link_libraries(${name} PRIVATE jucetarvellib_rest SQLite::SQLite3)

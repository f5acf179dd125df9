find_package(SQLite3 REQUIRED)
target_link_libraries(${name} PRIVATE jucetarvellib ziptool SQLite::SQLite3)

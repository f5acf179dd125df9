# The peer: the serialization library's text archives.
find_package(Boost 1.74 REQUIRED COMPONENTS serialization)
target_link_libraries(${name} PRIVATE jucetarvellib Boost::serialization)

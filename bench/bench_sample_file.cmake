# libsndfile itself is linked as the peer of the run-time binding.
target_link_libraries(${name} PRIVATE jucetarvellib_rest sndfile)

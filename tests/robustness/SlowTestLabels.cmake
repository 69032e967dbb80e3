# Read by ctest after the discovered tests of robustness_slow_tests: gives each
# its two labels. gtest_discover_tests cannot: it flattens a list given in its
# PROPERTIES, so LABELS "no-sanitizer;slow" left the tests with the first label
# alone and `ctest -L slow` selected nothing.
foreach(test IN LISTS robustness_slow_tests_TESTS)
  set_tests_properties("${test}" PROPERTIES LABELS "no-sanitizer;slow")
endforeach()

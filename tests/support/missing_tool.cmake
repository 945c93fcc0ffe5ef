# A test that stands for a group of tests that cannot run here: it fails with
# one line that says what is missing (cmake -DWHY=... -P missing_tool.cmake).
message(FATAL_ERROR "${WHY}")

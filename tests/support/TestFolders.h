#pragma once
// Where a test program finds the checkout's test data and sources. The
// folders are looked up when the program runs, not compiled in: a compile
// definition holding the checkout's absolute path made every test unit of
// a fresh clone in another folder miss the compiler cache.
//
// The build writes the tests' source folder into "orlavo-test-source.txt"
// beside the test programs; ORLAVO_TEST_SOURCE in the environment, when
// set, takes its place (a build folder run against another checkout).

// The tests' source folder (tests/ of the checkout) and its data folder
// (tests/data), without a trailing slash. The program ends with a message
// when neither the environment nor the file beside it names the folder.
const char* TestSourceFolder();
const char* TestDataFolder();

// The names the test files use.
#define ORLAVO_TEST_SOURCE TestSourceFolder()
#define ORLAVO_TEST_DATA TestDataFolder()

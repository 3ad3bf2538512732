// The program that owns the test programs' precompiled header
// (precompiled.hpp); it is built, never run.

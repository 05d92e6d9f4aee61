# The tests that run longest, with a cost in seconds measured on the sanitizer
# build: ctest starts the costliest first, so no long test is left to run
# alone at the end. A name that no test has is passed over.
foreach(entry
    "GlesRendererTest.EachScreenLooksTheSameOnOpenGlEs3AsOnOpenGl33=89"
    "VehicleLadderTest.EachVehicleIsAtLeastAsGoodAsTheOneBefore=60"
    "AutopilotCalibrationTest.TablePromisesNoMoreThanEachVehicleDoes=37"
    "WindowedRunTest.AScriptInAWindowPrintsWhatItPrintsHeadless=30"
    "PauseTest.EveryLevelNumberGetsItsSkySunAndRain=11"
    "WindowedRunTest.ScreenshotWritesTheShownFrameAsPng=10"
    "CourseBuilder.ARayDownHitsTheTerrainWhereTheDrawnMeshIs=9")
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 cost)
  set_tests_properties("${name}" PROPERTIES COST ${cost})
endforeach()

# The test groups that run longest, with a cost in seconds measured on the
# sanitizer build: ctest starts the costliest first, so no long one is left
# to run alone at the end. A name that no test has is passed over.
foreach(entry
    "GlesRendererTest=89" "VehicleLadderTest=60" "WindowedRunTest=51" "Contexts/RendererTest/es3=44"
    "Contexts/RendererTest/core33=42" "AutopilotCalibrationTest=37" "PauseTest=28" "BinaryFixture=24"
    "SettingsStoreTest=21" "PlayerTest=19" "AutopilotDriveTest=18" "RunnerFixture=18")
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 cost)
  set_tests_properties("${name}" PROPERTIES COST ${cost})
endforeach()

# The test groups that run longest, with a cost in seconds measured on the
# sanitizer build: ctest starts the costliest first, so no long one is left
# to run alone at the end. A name that no test has is passed over.
foreach(entry
    "GlesRendererTest=35" "WindowedRunTest=17" "Contexts/RendererTest/es3=11" "Contexts/RendererTest/core33=11"
    "AutopilotCalibrationTest=11" "PauseTest=9" "ScreenLayoutTest=8" "Garage/VehicleLadderBotTest/0=7"
    "Garage/VehicleLadderBotTest/1=7" "Garage/VehicleLadderBotTest/2=6" "Garage/VehicleLadderBotTest/3=6"
    "Garage/VehicleLadderBotTest/4=6" "VehicleLadderTest=6" "BinaryFixture=6" "AutopilotDriveTest=6")
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 cost)
  set_tests_properties("${name}" PROPERTIES COST ${cost})
endforeach()

# The places of the program whose screens are not written yet.
borvik_feature(upcoming)

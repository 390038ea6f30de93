# The opening quote.
borvik_feature(quotes DEPENDS root)

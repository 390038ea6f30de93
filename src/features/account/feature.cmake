# Account deletion from Settings, the update banner of More and the update
# check of Settings' About.
borvik_feature(account DEPENDS auth root more settings)

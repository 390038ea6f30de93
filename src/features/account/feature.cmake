# Account deletion from Settings and the update banner of More.
borvik_feature(account DEPENDS auth root settings more)

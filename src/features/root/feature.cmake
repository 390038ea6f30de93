# The root holders every feature reads: the database and its repositories.
borvik_feature(root)

x = New Sample.Person()
y = x.Home. ' note

Sub Main()
    PrintLn "Hello from the sample namespace"
End Sub

object DesignForm: TDesignForm
  Left = 0
  Top = 0
  Caption = 'Lists'
  object ListBox1: CListBox
    Left = 8
    Top = 8
    Width = 121
    Height = 97
    Items.Strings = (
      'a'
      ''
      'b')
    TabOrder = 0
    Query.QueryClass = 'Sample.Person'
    Query.QueryName = 'ByName'
  end
  object ListView1: CListView
    Left = 8
    Top = 112
    Width = 250
    Height = 150
    Columns = <>
    TabOrder = 1
    ViewStyle = vsReport
  end
  object ListView2: CListView
    Left = 8
    Top = 270
    Width = 250
    Height = 150
    Columns = <
      item
        Caption = 'Name'
        Width = 120
      end
      item
        Alignment = taRightJustify
        Caption = 'Size'
      end>
    TabOrder = 2
    ViewStyle = vsReport
  end
  object StringGrid1: CStringGrid
    Left = 270
    Top = 8
    Width = 320
    Height = 120
    ColCount = 3
    TabOrder = 3
    OnSelectCell = StringGrid1SelectCell
    ColWidths = (
      64
      100
      30)
  end
  object Memo1: CMemo
    Left = 270
    Top = 140
    Width = 185
    Height = 89
    Lines.Strings = (
      
        'A line longer than sixty-four characters so that the writer cuts' +
        ' it in two')
    TabOrder = 4
  end
end

object DesignForm: TDesignForm
  Left = 0
  Top = 0
  Caption = 'Colours'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = [fsBold, fsItalic]
  Visible = True
  object Shape1: CShape
    Left = 8
    Top = 8
    Width = 65
    Height = 65
    Brush.Color = cl_Yellow
    Pen.Color = 65280
    Cursor = crHandPoint
  end
  object Chart1: CChart
    Left = 80
    Top = 8
    Width = 200
    Height = 150
    Title.Font.Color = clRed
    Title.Text.Strings = (
      'Sales')
    Title.Visible = True
    View3D = False
    TabOrder = 0
  end
end

object DesignForm: TDesignForm
  Left = 0
  Top = 0
  Caption = 'Static'
  object Label1: CLabel
    Left = 8
    Top = 8
    Width = 40
    Height = 13
    Caption = 'Name:'
    Static = True
  end
  object Button1: CButton
    Left = 8
    Top = 32
    Width = 75
    Height = 25
    Caption = 'OK'
    TabOrder = 0
    ControlClass = 'User.MyButton'
    Static = True
  end
  object Edit1: CEdit
    Left = 60
    Top = 8
    Width = 121
    Height = 21
    PasswordChar = #9
    TabOrder = 1
  end
end
